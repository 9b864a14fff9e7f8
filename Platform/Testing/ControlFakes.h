/*
 * In-memory controls for tests. Each fake stores its state in public fields that a test reads or
 * presets, and some also count calls such as deletions, sets and clears. The progress bar keeps
 * its position inside its range the way a real bar does. The combo box re-sorts on every add while
 * sorted is on. The page fake looks up controls that the test placed in its maps by name.
 */
#pragma once
// In-memory stand-ins of the control interfaces for tests: they behave as
// the platform's controls did (a bar keeps its position inside its range)
// and let a test read and set every value directly.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Controls.h"

namespace plat {

class FakeListBox : public IListBox {
public:
    // The defaults of 130 and 13 pixels give room for ten rows.
    FakeListBox(int heightPx = 130, int itemHeightPx = 13) : boxHeight(heightPx), rowHeight(itemHeightPx) {}
    int count() const override { return static_cast<int>(items.size()); }
    void deleteItem(int index) override {
        if (index >= 0 && index < count())
            items.erase(items.begin() + index);
        // Counts every call, including ones whose index is out of range and delete nothing.
        ++deletions;
    }
    void addItem(const std::string& text) override { items.push_back(text); }
    int height() const override { return boxHeight; }
    int itemHeight() const override { return rowHeight; }

    std::vector<std::string> items;
    int boxHeight;
    int rowHeight;
    int deletions = 0;
};

class FakeProgressBar : public IProgressBar {
public:
    int min() const override { return minValue; }
    int max() const override { return maxValue; }
    int position() const override { return pos; }
    // The maximum is never allowed below the minimum, and the position is pulled back inside. With
    // min 0, max 100 and pos 80, setMax(50) leaves pos 50, and setMax(-5) gives max 0 and pos 0.
    void setMax(int value) override {
        maxValue = std::max(value, minValue);
        pos = std::clamp(pos, minValue, maxValue);
    }
    void setPosition(int value) override { pos = std::clamp(value, minValue, maxValue); }
    // Goes through setPosition, so stepping past either end stops at that end.
    void step(int delta) override { setPosition(pos + delta); }
    void setMarquee() override { marquee = true; }
    void setNormal() override { marquee = false; }
    bool isMarquee() const override { return marquee; }

    int minValue = 0;
    int maxValue = 100;
    int pos = 0;
    bool marquee = false;
};

class FakeTextControl : public ITextControl {
public:
    void setText(const std::string& t) override {
        value = t;
        // Lets a test check how many times the text was written, not just its last value.
        ++sets;
    }
    std::string text() const override { return value; }

    std::string value;
    int sets = 0;
};

class FakeColouredText : public IColouredText {
public:
    void setText(const std::string& t) override { value = t; }
    std::string text() const override { return value; }
    void setBackColour(uint32_t c) override { back = c; }
    void setFontColour(uint32_t c) override { font = c; }

    std::string value;
    uint32_t back = 0x1FFFFFFF; ///< "no colour" until set
    uint32_t font = 0x1FFFFFFF;
};

class FakeGauge : public IGauge {
public:
    void setProgress(int p) override { percent = p; }
    int progress() const override { return percent; }
    void setForeColour(uint32_t c) override { fore = c; }
    void setBackColour(uint32_t c) override { back = c; }

    int percent = 0;
    uint32_t fore = 0x1FFFFFFF;
    uint32_t back = 0x1FFFFFFF;
};

class FakeComboBox : public IComboBox {
public:
    void clear() override {
        items.clear();
        index = -1;
        ++clears;
    }
    void setSorted(bool s) override { sorted = s; }
    // While sorted is true (the default), the whole list is re-sorted after each add. An index
    // taken before the add may then point at a different item.
    void addItem(const std::string& text) override {
        items.push_back(text);
        if (sorted)
            std::sort(items.begin(), items.end());
    }
    int count() const override { return static_cast<int>(items.size()); }
    // An out-of-range index gives an empty string rather than failing.
    std::string itemText(int i) const override { return i >= 0 && i < count() ? items[i] : std::string(); }
    // Any out-of-range index clears the selection to -1.
    void setItemIndex(int i) override { index = i >= 0 && i < count() ? i : -1; }
    int itemIndex() const override { return index; }

    std::vector<std::string> items;
    int index = -1;
    bool sorted = true;
    int clears = 0;
};

/// A page holding named controls that a test adds.
class FakeControlPage : public IControlPage {
public:
    // An unknown name gives nullptr. The maps hold the fake types, so a test keeps direct access
    // to what it added.
    std::shared_ptr<IComboBox> findComboBox(const std::string& name) override {
        auto it = comboBoxes.find(name);
        return it == comboBoxes.end() ? nullptr : it->second;
    }
    std::shared_ptr<ITextControl> findTextControl(const std::string& name) override {
        auto it = textControls.find(name);
        return it == textControls.end() ? nullptr : it->second;
    }

    std::map<std::string, std::shared_ptr<FakeComboBox>> comboBoxes;
    std::map<std::string, std::shared_ptr<FakeTextControl>> textControls;
};

class FakeEnableable : public IEnableable {
public:
    void setEnabled(bool e) override {
        enabled = e;
        // Counts every call, including ones that set the same value again.
        ++sets;
    }
    bool isEnabled() const override { return enabled; }

    bool enabled = false;
    int sets = 0;
};

class FakeFormBounds : public IFormBounds {
public:
    // The defaults describe an 800 by 600 form at 100,50 that is not maximised, on a 1920 by 1040
    // work area.
    explicit FakeFormBounds(std::string formName = "TestForm") : formName(std::move(formName)) {}
    int left() const override { return x; }
    int top() const override { return y; }
    int width() const override { return w; }
    int height() const override { return h; }
    void setLeft(int v) override { x = v; }
    void setTop(int v) override { y = v; }
    void setWidth(int v) override { w = v; }
    void setHeight(int v) override { h = v; }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool m) override { maximized = m; }
    std::string name() const override { return formName; }
    int workAreaWidth() const override { return workW; }
    int workAreaHeight() const override { return workH; }

    std::string formName;
    int x = 100, y = 50, w = 800, h = 600;
    bool maximized = false;
    int workW = 1920, workH = 1040;
};

} // namespace plat
