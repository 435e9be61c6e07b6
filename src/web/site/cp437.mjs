// Code page 437, the PC's own: bytes 00h-7Fh are themselves (control
// characters kept), 80h-FFh these characters. Text becomes bytes through it
// and bytes are shown through it, so a file opened and saved unchanged
// keeps every byte.
const high = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»" +
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

const byteOf = new Map();
for (let i = 0; i < 128; i++) {
    byteOf.set(String.fromCharCode(i), i);
    byteOf.set(high[i], 0x80 + i);
}

// The text of the bytes.
export function decode(bytes) {
    let text = "";
    for (const b of bytes)
        text += b < 0x80 ? String.fromCharCode(b) : high[b - 0x80];
    return text;
}

// The bytes of the text: a character the code page lacks is written as
// "?", and `lost` gets the offset of each such byte.
export function encode(text, lost = []) {
    const bytes = [];
    for (const c of text) {
        const b = byteOf.get(c);
        if (b === undefined) {
            lost.push(bytes.length);
            bytes.push(0x3f);
        } else {
            bytes.push(b);
        }
    }
    return Uint8Array.from(bytes);
}
