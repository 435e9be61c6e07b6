// The compile of a large KEYS.TXT, away from the page: the page hands it
// the two compiled modules once, then the bytes of each text to compile
// (the latest only, when edits come faster than compiles), and takes back
// the result with the KEYS.TXT's data: address where asked, and the
// number of instances made here so far. One instance of each module
// serves every compile.
import {compileKeys, dataUrl, programsOf} from "./compile.mjs";
import {instantiations} from "./programs.mjs";

let programs = null;

onmessage = ({data}) => {
    if (data.modules) {
        programs = programsOf(data.modules);
        return;
    }
    const result = compileKeys(programs, data.bytes, data.lost);
    result.instantiations = instantiations;
    if (data.saved)
        result.textUrl = dataUrl(data.bytes);
    postMessage({generation: data.generation, result});
};
