// Code page 437, the PC's own: bytes 00h-7Fh are themselves (control
// characters kept), 80h-FFh these characters. Text becomes bytes through it
// and bytes are shown through it, so a file opened and saved unchanged
// keeps every byte.
const high = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»" +
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

const highByteOf = new Map();
for (let i = 0; i < 128; i++)
    highByteOf.set(high.charCodeAt(i), 0x80 + i);
const highText = [...high];

// The text of the bytes.
export function decode(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 4096) {
        const part = bytes.subarray(at, at + 4096);
        if (part.every(b => b < 0x80))
            text += String.fromCharCode.apply(null, part);
        else
            for (const b of part)
                text += b < 0x80 ? String.fromCharCode(b) : highText[b - 0x80];
    }
    return text;
}

// The bytes of the text: a character the code page lacks is written as
// "?", and `lost` gets the offset of each such byte.
export function encode(text, lost = []) {
    const bytes = new Uint8Array(text.length);
    let length = 0;
    for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c < 0x80) {
            bytes[length++] = c;
            continue;
        }
        const b = highByteOf.get(c);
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
    return bytes.slice(0, length);
}
