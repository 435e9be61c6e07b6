// Code page 437, the PC's own, and the text the editor shows for a
// KEYS.TXT. Every byte has one character: 80h-FFh the code page's, the
// control characters 00h-1Fh (but tab, CR and LF) and 7Fh the glyphs the
// PC shows for them, so a file opened and saved keeps every byte, and
// what is shown is what keycomp reads.
//
// Line ends are kept byte for byte through one of two modes, the file's
// ending. In "crlf" (the DOS's, the example's) a CR LF is a line break of
// the editor, an LF alone is shown as ◙ before its line break, and a CR
// alone is an ordinary character, shown as ♪ on its line, as keycomp reads
// it. In "lf" every LF is a line break and every CR a ♪. A line break
// typed takes the mode's ending; a ◙ anywhere on a line of "crlf" makes
// that line end in an LF alone, so text typed after it stays on the line.
const high = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»" +
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
// 00h-1Fh; NUL, blank on the PC, is shown as ␀ to tell it from a space.
// Tab, LF and CR stand as themselves here and are handled on their own.
const low = "\u2400☺☻♥♦♣♠•◘\t\n♂♀\r♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
const DELETE_GLYPH = "⌂";
export const CR_GLYPH = "♪";
export const LF_GLYPH = "◙";

const byteOf = new Map();
const textOf = [];
for (let b = 0; b < 256; b++) {
    const c = b < 0x20 ? low[b] : b === 0x7f ? DELETE_GLYPH : b < 0x80 ? String.fromCharCode(b) : high[b - 0x80];
    textOf.push(c);
    if (b !== 0x0a && b !== 0x0d)
        byteOf.set(c.charCodeAt(0), b);
}
byteOf.set(CR_GLYPH.charCodeAt(0), 0x0d);
const plain = b => b >= 0x20 && b < 0x7f;

// The characters of the bytes, one per byte, line ends included: what
// keycomp prints is shown through this.
export function decode(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 4096) {
        const part = bytes.subarray(at, at + 4096);
        if (part.every(b => b < 0x80))
            text += String.fromCharCode.apply(null, part);
        else
            for (const b of part)
                text += textOf[b];
    }
    return text;
}

// The line ending of a file: "crlf" unless LFs alone outnumber CR LFs.
export function lineMode(bytes) {
    let crlf = 0, lf = 0;
    for (let at = bytes.indexOf(0x0a); at !== -1; at = bytes.indexOf(0x0a, at + 1))
        at > 0 && bytes[at - 1] === 0x0d ? crlf++ : lf++;
    return lf > crlf ? "lf" : "crlf";
}

// The editor's text for the bytes of a KEYS.TXT.
export function toText(bytes, mode) {
    const parts = [];
    let run = 0, piece = "";
    const flush = () => {
        parts.push(piece);
        piece = "";
    };
    for (let at = 0; at < bytes.length; at++) {
        const b = bytes[at];
        if (plain(b) || b === 0x09) {
            piece += String.fromCharCode(b);
        } else if (b === 0x0d) {
            if (mode === "crlf" && bytes[at + 1] === 0x0a) {
                piece += "\n";
                at++;
            } else {
                piece += CR_GLYPH;
            }
        } else if (b === 0x0a) {
            piece += mode === "crlf" ? LF_GLYPH + "\n" : "\n";
        } else {
            piece += textOf[b];
        }
        if (++run === 4096) {
            run = 0;
            flush();
        }
    }
    flush();
    return parts.join("");
}

// The bytes of the editor's text. A character the code page lacks is
// written as "?", and `lost` gets the offset of each such byte; so is a ◙
// on a last line, which no line break ends.
export function toBytes(text, mode, lost = []) {
    const bytes = new Uint8Array(text.length * 2 + 1);
    let length = 0, lfAlone = false;
    for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c < 0x80 && c !== 0x0a) {
            bytes[length++] = c;
            continue;
        }
        if (c === 0x0a) {
            if (mode === "crlf" && !lfAlone)
                bytes[length++] = 0x0d;
            bytes[length++] = 0x0a;
            lfAlone = false;
            continue;
        }
        if (c === 0x25d9) {
            lfAlone = true;
            continue;
        }
        const b = byteOf.get(c);
        if (b === undefined) {
            // A character beyond the 16-bit range is two code units: one "?".
            if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.length)
                i++;
            lost.push(length);
            bytes[length++] = 0x3f;
        } else {
            bytes[length++] = b;
        }
    }
    if (lfAlone) {
        lost.push(length);
        bytes[length++] = 0x3f;
    }
    return bytes.slice(0, length);
}

// The text of bytes taken as UTF-8, or null where they are not valid
// UTF-8 or all ASCII; with the offsets of the bytes that begin a
// character beyond ASCII.
export function asUtf8(bytes) {
    let beyond = false;
    for (let at = 0; at < bytes.length; at++)
        if (bytes[at] >= 0x80) {
            beyond = true;
            break;
        }
    if (!beyond)
        return null;
    try {
        return new TextDecoder("utf-8", {fatal: true}).decode(bytes);
    } catch {
        return null;
    }
}

// The bytes of a UTF-8 file in code page 437: each character as the code
// page has it (a character it lacks becomes "?", as when typed), line
// ends and tabs as they are; null where the bytes are not UTF-8 beyond
// ASCII.
export function fromUtf8(bytes) {
    const text = asUtf8(bytes);
    if (text === null)
        return null;
    const out = [];
    for (const c of text) {
        const code = c.charCodeAt(0);
        out.push(code < 0x80 ? code : toBytes(c, "lf")[0]);
    }
    return Uint8Array.from(out);
}
