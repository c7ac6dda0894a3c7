// Generated once from the code page; 1..31 and 127 use their pictures.
#include "toolkit/cp437.h"

namespace kelbo {

namespace {

// Indexed by the byte itself, so an entry's place is its meaning: byte 0x41 holds 0x0041 and byte
// 1 holds 0x263A. Bytes 0 and 32 both hold 0x0020, so going back from a blank has two candidates.
// Byte 255 holds 0x00A0, the no-break space, which looks blank but is a different character.
constexpr char32_t kUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The same glyphs in the same order, already encoded, so a lookup needs no conversion and no
// buffer. The two tables must change together: byte 1 is 0x263A above and \xe2\x98\xba here. Entry
// 0 is a space rather than a NUL, so no string in the table is empty.
const char* const kUtf8[256] = {
    "\x20", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5",
    "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82",
    "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc",
    "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90",
    "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    "\x20", "\x21", "\x22", "\x23",
    "\x24", "\x25", "\x26", "\x27",
    "\x28", "\x29", "\x2a", "\x2b",
    "\x2c", "\x2d", "\x2e", "\x2f",
    "\x30", "\x31", "\x32", "\x33",
    "\x34", "\x35", "\x36", "\x37",
    "\x38", "\x39", "\x3a", "\x3b",
    "\x3c", "\x3d", "\x3e", "\x3f",
    "\x40", "\x41", "\x42", "\x43",
    "\x44", "\x45", "\x46", "\x47",
    "\x48", "\x49", "\x4a", "\x4b",
    "\x4c", "\x4d", "\x4e", "\x4f",
    "\x50", "\x51", "\x52", "\x53",
    "\x54", "\x55", "\x56", "\x57",
    "\x58", "\x59", "\x5a", "\x5b",
    "\x5c", "\x5d", "\x5e", "\x5f",
    "\x60", "\x61", "\x62", "\x63",
    "\x64", "\x65", "\x66", "\x67",
    "\x68", "\x69", "\x6a", "\x6b",
    "\x6c", "\x6d", "\x6e", "\x6f",
    "\x70", "\x71", "\x72", "\x73",
    "\x74", "\x75", "\x76", "\x77",
    "\x78", "\x79", "\x7a", "\x7b",
    "\x7c", "\x7d", "\x7e", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2",
    "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf",
    "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4",
    "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2",
    "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba",
    "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd",
    "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82",
    "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c",
    "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6",
    "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99",
    "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88",
    "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80",
    "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4",
    "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4",
    "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a",
    "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};
}  // namespace

// The parameter cannot exceed 255 and the table has 256 entries, so the index needs no range
// check.
char32_t Cp437ToUnicode(std::uint8_t ch) { return kUnicode[ch]; }
// The pointer is to a string literal: it stays valid for the whole run and must not be written to
// or freed. The string is one to three bytes long but stands for one character, so its length is
// no count of screen cells.
const char* Cp437ToUtf8(std::uint8_t ch) { return kUtf8[ch]; }
// Single, double and mixed lines share a class, so the weight of a line is lost: 196 (0x2500) and
// 205 (0x2550) both give kHorizontal. The cases cover 176 to 223 without a gap; a byte outside
// that range gives kNone.
LineDrawing Cp437LineDrawing(std::uint8_t ch) {
  switch (ch) {
    case 196: case 205: return LineDrawing::kHorizontal;
    case 179: case 186: return LineDrawing::kVertical;
    case 218: case 201: case 214: case 213: return LineDrawing::kTopLeft;
    case 191: case 187: case 183: case 184: return LineDrawing::kTopRight;
    case 192: case 200: case 211: case 212: return LineDrawing::kBottomLeft;
    case 217: case 188: case 189: case 190: return LineDrawing::kBottomRight;
    // Left and right name the side of a frame the tee sits on, not where its arm points: 195
    // (0x251C) has its bar on the left and its arm to the right.
    case 195: case 204: case 199: case 198: return LineDrawing::kTeeLeft;
    case 180: case 185: case 182: case 181: return LineDrawing::kTeeRight;
    // Up and down name the way the stem points instead: 193 (0x2534) is a horizontal line with a
    // stem going up, as on a frame's bottom edge.
    case 193: case 202: case 207: case 208: return LineDrawing::kTeeUp;
    case 194: case 203: case 209: case 210: return LineDrawing::kTeeDown;
    case 197: case 206: case 215: case 216: return LineDrawing::kCross;
    case 176: case 177: case 178: return LineDrawing::kShade;
    // Half blocks count as full ones, so which half is filled is lost.
    case 219: case 220: case 223: case 221: case 222: return LineDrawing::kBlock;
    default: return LineDrawing::kNone;
  }
}

char Cp437ToAscii(std::uint8_t ch) {
  // 127 stays out of this range because its glyph here is a picture (0x2302), while in ASCII it is
  // a control code; it ends as the space at the bottom.
  if (ch >= 32 && ch < 127) return static_cast<char>(ch);
  switch (ch) {
    case 16: case 26: return '>';
    case 17: case 27: return '<';
    case 24: case 30: return '^';
    case 25: case 31: return 'v';
    case 250: case 249: case 7: return '.';
    case 254: return '#';
    // Of the blocks only the full one, 219, becomes '#'; the half blocks 220 to 223 match nothing
    // and end as a space.
    case 176: case 177: case 178: case 219: return '#';
    // Straight lines have to be taken before the range test below: 186, 196 and 205 lie inside 180
    // to 218 and would otherwise turn into '+'.
    case 196: case 205: return '-';
    case 179: case 186: return '|';
    default:
      break;
  }
  // Only corners, tees and crosses are left in this range by now.
  if (ch >= 180 && ch <= 218) return '+';
  // One letter for each of the 38 bytes from 128 to 165, so 144 (0x00C9) reads kBase[16], 'E'. The
  // currency signs 155 to 158 get a letter too: c, L, Y and P.
  if (ch >= 128 && ch <= 165) {
    // Accented letters: their base letter.
    static constexpr char kBase[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
    return kBase[ch - 128];
  }
  return ' ';
}

}  // namespace kelbo
