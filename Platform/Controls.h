#pragma once
// The few control operations the core needs, as small interfaces, so the
// device library drives list boxes, progress bars, texts and window bounds
// without knowing the widget toolkit. The Qt layer implements them over
// widgets (Platform/Qt); tests use the fakes of Platform/Testing/ControlFakes.h.
// Every call happens on the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

/// A list box of text lines with fixed-height rows.
class IListBox {
public:
    virtual ~IListBox() = default;
    virtual int count() const = 0;
    /// Removes the item at index (0 = the first); out of range does nothing.
    virtual void deleteItem(int index) = 0;
    virtual void addItem(const std::string& text) = 0;
    /// Height of the box's item area, in pixels.
    virtual int height() const = 0;
    /// Height of one row, in pixels.
    virtual int itemHeight() const = 0;
};

/// A progress bar. Positions are kept inside [min, max] as the platform's
/// bar did; the marquee (busy) style keeps min, max and position.
class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    virtual int min() const = 0;
    virtual int max() const = 0;
    virtual int position() const = 0;
    virtual void setMax(int value) = 0;
    virtual void setPosition(int value) = 0;
    /// Moves the position by delta.
    virtual void step(int delta) = 0;
    virtual void setMarquee() = 0;
    /// Back to the normal (non-marquee) style.
    virtual void setNormal() = 0;
    virtual bool isMarquee() const = 0;
};

/// Any control showing one text (a label, an edit field).
class ITextControl {
public:
    virtual ~ITextControl() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
};

/// A text control with colours of its own (a label or panel that shows a
/// state). Colours are the platform's integers, 0x00BBGGRR.
class IColouredText : public ITextControl {
public:
    virtual void setBackColour(uint32_t colour) = 0;
    virtual void setFontColour(uint32_t colour) = 0;
};

/// A horizontal gauge: a bar filled to a percentage, with the percentage
/// written on it. Colours are 0x00BBGGRR.
class IGauge {
public:
    virtual ~IGauge() = default;
    /// The percentage; the bar is drawn held to 0..100.
    virtual void setProgress(int percent) = 0;
    virtual int progress() const = 0;
    virtual void setForeColour(uint32_t colour) = 0;
    virtual void setBackColour(uint32_t colour) = 0;
};

/// A drop-down list of texts (a combo box).
class IComboBox {
public:
    virtual ~IComboBox() = default;
    virtual void clear() = 0;
    virtual void setSorted(bool sorted) = 0;
    virtual void addItem(const std::string& text) = 0;
    virtual int count() const = 0;
    virtual std::string itemText(int index) const = 0;
    /// Selects the item at index; -1 selects none.
    virtual void setItemIndex(int index) = 0;
    virtual int itemIndex() const = 0;
};

/// A page of a window whose child controls are found by their names. The
/// controls handed out stay safe to call after the page is gone (they then
/// do nothing), so a holder may keep them.
class IControlPage {
public:
    virtual ~IControlPage() = default;
    /// The child combo box of that name; null when the page has none.
    virtual std::shared_ptr<IComboBox> findComboBox(const std::string& name) = 0;
    /// The child text control (edit, label) of that name; null when none.
    virtual std::shared_ptr<ITextControl> findTextControl(const std::string& name) = 0;
};

/// Anything a presenter enables or disables: an action, a button, a field.
class IEnableable {
public:
    virtual ~IEnableable() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

/// A window's bounds and state, for saving and restoring them.
class IFormBounds {
public:
    virtual ~IFormBounds() = default;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int v) = 0;
    virtual void setTop(int v) = 0;
    virtual void setWidth(int v) = 0;
    virtual void setHeight(int v) = 0;
    virtual bool isMaximized() const = 0;
    /// true: maximized; false: the normal state.
    virtual void setMaximized(bool maximized) = 0;
    /// The window's component name (its section in saved-state files).
    virtual std::string name() const = 0;
    /// The screen's work area (the desktop without task bars or panels).
    virtual int workAreaWidth() const = 0;
    virtual int workAreaHeight() const = 0;
};

// Cursor numbers keep the platform's values.
enum : int { crDefault = 0, crHourGlass = -11 };

/// Installs the functions that set a cursor over the whole application and
/// restore the previous one (the Qt layer's override-cursor stack). Either
/// may be empty; then the calls only keep count.
void setCursorHooks(std::function<void(int)> push, std::function<void()> pop);
/// Shows the given cursor over the application; returns the cursor shown
/// before (crDefault when none was set). Pair every call with popCursor().
int pushCursor(int cursor);
/// Restores the cursor shown before the matching pushCursor().
void popCursor();
/// The cursor the last unmatched pushCursor() set (crDefault when none).
int currentCursor();

/// Installs the attention sound (the Qt layer's beep, which may ignore the
/// pitch); empty: silent. The hook may be called from any thread.
void setBeepHook(std::function<void(uint32_t frequencyHz, uint32_t durationMs)> hook);
/// Sounds the attention beep; silent without a hook (headless runs).
void beep(uint32_t frequencyHz, uint32_t durationMs);

} // namespace plat
