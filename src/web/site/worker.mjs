// The compile of a large KEYS.TXT, away from the page: the page hands it
// the two compiled modules once, then the bytes of each text to compile
// (the latest only, when edits come faster than compiles), and takes back
// the result with the KEYS.TXT's data: address where asked.
import {compileKeys, dataUrl} from "./compile.mjs";

let modules = null;

onmessage = ({data}) => {
    if (data.modules) {
        modules = data.modules;
        return;
    }
    const result = compileKeys(modules, data.bytes, data.lost);
    if (data.saved)
        result.textUrl = dataUrl(data.bytes);
    postMessage({generation: data.generation, result});
};
