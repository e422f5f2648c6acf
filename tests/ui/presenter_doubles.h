/*
 * Replaces both sides of the presenter, so its logic runs without a window or a camera. Most calls
 * on the view overwrite the last value kept for a control or slider, while popups and photo
 * windows are appended in order, and tests read these public fields afterwards. In the other
 * direction a test fills popupAnswers, whileOpen, obsOpenFails or the engine's state before it
 * triggers the presenter. liveCamera builds a ready state to put in the engine.
 */
#pragma once
// What the presenter's tests drive it with: a view that records what it was told, and a
// capture engine that records requests and hands out a state the test sets.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_api/capture_engine.h"
#include "app/ui/main_view.h"

namespace lumetra::testing {

class RecordingView : public ui::MainView {
public:
    struct SliderShown {
        std::int32_t value = 0;
        ui::TrackAppearance appearance;
        bool enabled = true;
    };
    struct Popup {
        ui::Control anchor;
        std::vector<std::string> items;
        int checked;
    };

    // In these maps a control has an entry only once the view was told about it, and a later call
    // replaces the earlier value, so they show the latest state and not the history.
    std::map<ui::Control, std::string> texts;
    std::map<ui::Control, bool> enabled;
    std::map<ui::Control, bool> visible;
    std::map<ui::Control, ui::Rect> rects;
    std::map<ui::Slider, bool> slidersVisible;
    std::map<ui::Slider, SliderShown> sliders;
    // Stays -1 until showStrength is called, which tells an untouched view from one that was shown
    // 0.
    std::int32_t strength = -1;
    bool strengthEnabled = false;
    std::vector<Popup> popups;
    // The answer to each popup in turn (0: closed without a choice); `whileOpen` runs while
    // the menu is open, as the interface thread goes on handling notifications then.
    std::deque<int> popupAnswers;
    std::function<void()> whileOpen;
    bool obsOpenFails = false;
    bool obsOpen = false;
    int obsPublished = 0;
    SharedFrame obsFrame;
    std::vector<std::pair<PreviewGrade, std::filesystem::path>> photoWindows;

    void setText(ui::Control c, const std::string& text) override { texts[c] = text; }
    void setEnabled(ui::Control c, bool on) override { enabled[c] = on; }
    void place(ui::Control c, const ui::Rect& rect, bool shown) override {
        rects[c] = rect;
        visible[c] = shown;
    }
    void placeSlider(ui::Slider s, const ui::SliderRects&, bool shown) override { slidersVisible[s] = shown; }
    void showSlider(ui::Slider s, std::int32_t value, const ui::TrackAppearance& appearance, bool on) override {
        sliders[s] = {value, appearance, on};
    }
    void showStrength(std::int32_t value, bool on) override {
        strength = value;
        strengthEnabled = on;
    }
    void repaint(ui::Control) override {}
    void repaintWindow() override {}
    // The call is recorded before whileOpen runs, so that callback already finds this popup in
    // `popups`. The answer is taken only afterwards, so the callback can still queue one. With {3}
    // queued, the first popup returns 3 and the next returns 0.
    int popup(ui::Control anchor, const std::vector<std::string>& items, int checked) override {
        popups.push_back({anchor, items, checked});
        if (whileOpen) whileOpen();
        if (popupAnswers.empty()) return 0;
        const int answer = popupAnswers.front();
        popupAnswers.pop_front();
        return answer;
    }
    bool openObsOutput(const SharedFrame& frame) override {
        // A refused opening returns before anything is stored, so obsOpen and obsFrame keep their
        // earlier values.
        if (obsOpenFails) return false;
        obsOpen = true;
        obsFrame = frame;
        return true;
    }
    void closeObsOutput() override { obsOpen = false; }
    void publishObsFrame(const SharedFrame& frame) override {
        ++obsPublished;
        obsFrame = frame;
    }
    void openPhotoWindow(const PreviewGrade& grade, const std::filesystem::path& photo) override {
        photoWindows.emplace_back(grade, photo);
    }
};

// Requests are recorded and have no effect on `state`: select("b") leaves state.deviceId as it
// was, so a test that wants the switch to show must change `state` itself.
class ScriptedEngine : public CaptureEngine {
public:
    CameraState state;  // what the next snapshot hands out
    std::vector<std::string> refreshed;
    std::vector<std::string> selected;
    std::vector<std::optional<CameraMode>> modesSelected;
    std::vector<SkinPreview> skinPreviews;
    int autoStarts = 0;
    int gradesSent = 0;
    PreviewGrade lastGrade;

    void refresh(const std::string& deviceId) override { refreshed.push_back(deviceId); }
    void select(const std::string& deviceId) override { selected.push_back(deviceId); }
    void selectMode(const std::optional<CameraMode>& mode) override { modesSelected.push_back(mode); }
    void setGrade(PreviewGrade grade) override {
        ++gradesSent;
        lastGrade = std::move(grade);
    }
    void setSkinPreview(SkinPreview preview) override { skinPreviews.push_back(preview); }
    void startAuto() override { ++autoStarts; }
    CameraState snapshot() override { return state; }
    PreviewGrade grade() const override { return lastGrade; }
};

// A live camera "a" of two modes, with a frame.
inline CameraState liveCamera() {
    CameraState s;
    s.status = CaptureStatus::live;
    s.devices = {{"a", "Camera A"}, {"b", "Camera B"}};
    s.deviceId = "a";
    s.modes = {{1280, 720, 30, 1}, {640, 480, 30, 1}};
    // Equal to the first entry of `modes`, so the active mode is one the camera offers.
    s.activeMode = CameraMode{1280, 720, 30, 1};
    s.fps = 30;
    s.frame = std::make_shared<PreviewFrame>();
    return s;
}

}  // namespace lumetra::testing
