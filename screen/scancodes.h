// The key vocabulary: the PC keyboard's set-1 scan codes that key messages carry in bits 16 to
// 23 of lparam, and the control characters that translating a key produces. The keypad's
// cursor keys give the same codes as the cursor block; letters, digits and punctuation are
// named for their keys on a US layout. A leaf header: the platform's key mapping, the input
// code, the key tables and the scripts all take their names from here.
#pragma once
#include <cstdint>

constexpr uint8_t scanesc = 1;
constexpr uint8_t scandigit1 = 2;
constexpr uint8_t scandigit2 = 3;
constexpr uint8_t scandigit3 = 4;
constexpr uint8_t scandigit4 = 5;
constexpr uint8_t scandigit5 = 6;
constexpr uint8_t scandigit6 = 7;
constexpr uint8_t scandigit7 = 8;
constexpr uint8_t scandigit8 = 9;
constexpr uint8_t scandigit9 = 10;
constexpr uint8_t scandigit0 = 11;
constexpr uint8_t scanminus = 12;
constexpr uint8_t scanequals = 13;
constexpr uint8_t scanbackspace = 14;
constexpr uint8_t scantab = 15;
constexpr uint8_t scanletterq = 16;
constexpr uint8_t scanletterw = 17;
constexpr uint8_t scanlettere = 18;
constexpr uint8_t scanletterr = 19;
constexpr uint8_t scanlettert = 20;
constexpr uint8_t scanlettery = 21;
constexpr uint8_t scanletteru = 22;
constexpr uint8_t scanletteri = 23;
constexpr uint8_t scanlettero = 24;
constexpr uint8_t scanletterp = 25;
constexpr uint8_t scanleftbracket = 26;
constexpr uint8_t scanrightbracket = 27;
constexpr uint8_t scanenter = 28;
constexpr uint8_t scanctrl = 29; // both Ctrl keys
constexpr uint8_t scanlettera = 30;
constexpr uint8_t scanletters = 31;
constexpr uint8_t scanletterd = 32;
constexpr uint8_t scanletterf = 33;
constexpr uint8_t scanletterg = 34;
constexpr uint8_t scanletterh = 35;
constexpr uint8_t scanletterj = 36;
constexpr uint8_t scanletterk = 37;
constexpr uint8_t scanletterl = 38;
constexpr uint8_t scansemicolon = 39;
constexpr uint8_t scanapostrophe = 40;
constexpr uint8_t scangrave = 41;
constexpr uint8_t scanleftshift = 42;
constexpr uint8_t scanbackslash = 43;
constexpr uint8_t scanletterz = 44;
constexpr uint8_t scanletterx = 45;
constexpr uint8_t scanletterc = 46;
constexpr uint8_t scanletterv = 47;
constexpr uint8_t scanletterb = 48;
constexpr uint8_t scanlettern = 49;
constexpr uint8_t scanletterm = 50;
constexpr uint8_t scancomma = 51;
constexpr uint8_t scanperiod = 52;
constexpr uint8_t scanslash = 53;
constexpr uint8_t scanrightshift = 54;
constexpr uint8_t scankeypadmultiply = 55;
constexpr uint8_t scanalt = 56;
constexpr uint8_t scanspace = 57;
constexpr uint8_t scancapslock = 58;
constexpr uint8_t scanf1 = 59;
constexpr uint8_t scanf2 = 60;
constexpr uint8_t scanf3 = 61;
constexpr uint8_t scanf4 = 62;
constexpr uint8_t scanf5 = 63;
constexpr uint8_t scanf6 = 64;
constexpr uint8_t scanf7 = 65;
constexpr uint8_t scanf8 = 66;
constexpr uint8_t scanf9 = 67;
constexpr uint8_t scanf10 = 68;
constexpr uint8_t scanhome = 71;
constexpr uint8_t scanup = 72;
constexpr uint8_t scanpageup = 73;
constexpr uint8_t scankeypadminus = 74;
constexpr uint8_t scanleft = 75;
constexpr uint8_t scankeypad5 = 76;
constexpr uint8_t scanright = 77;
constexpr uint8_t scankeypadplus = 78;
constexpr uint8_t scanend = 79;
constexpr uint8_t scandown = 80;
constexpr uint8_t scanpagedown = 81;
constexpr uint8_t scaninsert = 82;
constexpr uint8_t scandelete = 83;
constexpr uint8_t scanf11 = 87;
constexpr uint8_t scanf12 = 88;

// Characters that keys without a printable character produce.
constexpr uint8_t charbackspace = 8;
constexpr uint8_t chartab = 9;
constexpr uint8_t charenter = 13;
constexpr uint8_t charesc = 27;
