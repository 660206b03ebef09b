// What both dialogs share: the toolkit metrics, push-button groups with hover, press, click
// and keyboard focus, the dialogs' input poll, label lists, the placement next to the
// pointer, the button row, and the saving and restoring of the screen under a dialog.
//
// Public names: WidgetMetrics, widgetmetrics, Button, ButtonGroup, ScreenSave, screensave,
// buttonlabelsize, keybackspace, keytab, keyenter, keyesc, keyhome, keyup, keyleft, keyright,
// keyend, keydown, keydelete, clickcode, widgetsetup, textwidth, newbuttons, addbutton,
// drawbuttons, pollbuttons, keybuttons, freebuttons, saveunder, restoreunder, dialogkey,
// waitbuttonsup, ButtonRow, measurerow, placedialog, addbuttonrow, openframe, closeframe.
#pragma once
#include <cstdint>

#include "screen/scancodes.h"

// Refreshed by widgetsetup each time a dialog opens.
struct WidgetMetrics {
    int16_t screenwidth;
    int16_t screenheight;
    int16_t charwidth; // also the advance from one character to the next
    int16_t charheight;
};

extern WidgetMetrics widgetmetrics;

constexpr int32_t buttonlabelsize = 80; // 79 characters and the terminator

struct Button {
    int16_t left, top, right, bottom; // inclusive bounds; left -1 marks the end of the list
    int16_t labelx, labely;
    char label[buttonlabelsize];
};

struct ButtonGroup {
    uint8_t keyboard; // set by the first key keybuttons receives
    Button* next;     // the slot holding the end marker, where the next button goes
    Button* hot;      // highlighted: keyboard focus or pointer
    Button* pressed;  // drawn sunken
    Button* armed;    // the left button went down on it and it has not been disarmed
    Button* buttons;  // capacity + 1 slots
    int16_t capacity;
};

// The one screen save: only one dialog is open at a time.
struct ScreenSave {
    int16_t x, y, width, height;
    uint8_t* block; // width * height * pixelbytes bytes; null while nothing is saved
};

extern ScreenSave screensave;

// Key codes of dialogkey: characters as they are, keys without a character as scan code * 256.
constexpr int16_t keybackspace = charbackspace;
constexpr int16_t keytab = chartab;
constexpr int16_t keyenter = charenter;
constexpr int16_t keyesc = charesc;
constexpr int16_t keyhome = scanhome * 256;
constexpr int16_t keyup = scanup * 256;
constexpr int16_t keyleft = scanleft * 256;
constexpr int16_t keyright = scanright * 256;
constexpr int16_t keyend = scanend * 256;
constexpr int16_t keydown = scandown * 256;
constexpr int16_t keydelete = scandelete * 256;

// Added to a button's index by pollbuttons and keybuttons when nothing was chosen.
constexpr int16_t clickcode = 0x4000;

void widgetsetup();
// Width of text up to its terminator, of at most n characters when n is not negative.
int16_t textwidth(const char* text, int16_t n);

ButtonGroup* newbuttons(int16_t capacity);
// Index of the new button; -1 when the group is full (nothing is added then).
int16_t addbutton(ButtonGroup* group, const char* label, int16_t x, int16_t y, int16_t w,
                  int16_t h);
void drawbuttons(ButtonGroup* group);
// -1 no buttons; -2 pointer over none; index + clickcode over one; index on a completed click.
int16_t pollbuttons(ButtonGroup* group);
// -1 for the key that switches keyboard mode on; the hot index for Enter; else hot + clickcode.
int16_t keybuttons(ButtonGroup* group, int16_t key);
void freebuttons(ButtonGroup* group);

void saveunder(int16_t x, int16_t y, int16_t w, int16_t h);
void restoreunder();

// Waits for the next input: -1 for no key, else the key code (above).
int16_t dialogkey();
void waitbuttonsup();

// A dialog's button row, measured from its label list (labels one after another, each ended
// by a zero byte, the list ended by an empty label). At most `most` labels are counted.
struct ButtonRow {
    int16_t count;
    int16_t width;    // button width: widest label + 10
    int16_t rowwidth; // count * (width + 2) + 6
};
ButtonRow measurerow(const char* labels, int16_t most);

// Places a box of boxw x boxh whose button row lies below a panel of height panel, so that
// the pointer falls inside the last button; clamped into the framebuffer. 0 when the box does
// not fit.
int16_t placedialog(int32_t boxw, int32_t boxh, const ButtonRow& row, int32_t panel, int16_t* x,
                    int16_t* y);
// Adds the labels as the row of buttons of a box at boxx, boxw wide, with their top at y.
void addbuttonrow(ButtonGroup* group, const char* labels, const ButtonRow& row, int16_t boxx,
                  int16_t boxw, int16_t y);

// The frame both dialogs share: the screen under the box saved and the raised box drawn;
// closing restores the screen, waits for the mouse buttons to be let go and frees the group.
void openframe(int16_t x, int16_t y, int16_t w, int16_t h);
void closeframe(ButtonGroup* group);
