#pragma once
// What the window tests share: a scripted camera of two modes, waiting while the event loop
// runs, and reading a control's text.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <functional>
#include <string>

#include "app/cameras/simulated/simulated_camera.h"

namespace lumetra::testing {

// 320 x 240 and 160 x 120 in YUYV at 30 frames per second.
inline SimulatedCamera twoModeCamera(const std::string& id) {
    SimulatedCamera c;
    c.device = {id, "Camera " + id};
    for (auto [width, height] : {std::pair{320, 240}, std::pair{160, 120}}) {
        NativeType t;
        t.format = PixelFormat::yuyv;
        t.width = width;
        t.height = height;
        t.fpsNumerator = 30;
        t.fpsDenominator = 1;
        c.types.push_back(t);
    }
    return c;
}

// Processes events until the condition holds; false when the time runs out first.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QTest::qWait(10);
    }
    return true;
}

inline QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

}  // namespace lumetra::testing
