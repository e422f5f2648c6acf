#pragma once
// A photo window: a Qt window around a ui::PhotoSession, which holds everything it decides.
// Any number may be open; each deletes itself when closed.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/ui/dialogs.h"
#include "app/ui/photo_session.h"
#include "app/window/qt_dialogs.h"
#include "app/window/widgets.h"

namespace lumetra::qtshell {

class PhotoWindow : public QWidget {
    Q_OBJECT
public:
    // Starts loading at once. `dialogs` answers the window's questions (Qt's, owned by this
    // window, when null).
    PhotoWindow(QWidget* owner, PreviewGrade grade, Language language, std::filesystem::path source,
                std::shared_ptr<ui::Dialogs> dialogs);

    const ui::PhotoSession& session() const { return session_; }
    FlatButton* exportButton() const { return export_; }
    // The Export button.
    void exportPhoto();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void poll();
    void showState();
    ui::Dialogs& dialogs() { return givenDialogs_ ? *givenDialogs_ : ownDialogs_; }

    ui::PhotoSession session_;
    std::shared_ptr<ui::Dialogs> givenDialogs_;
    QtDialogs ownDialogs_{this};
    FlatButton* export_ = nullptr;
    QTimer timer_;
};

// Opens and shows a photo window (it deletes itself when closed).
PhotoWindow* openPhotoWindow(QWidget* owner, const PreviewGrade& grade, Language language,
                             const std::filesystem::path& photo, std::shared_ptr<ui::Dialogs> dialogs);

}  // namespace lumetra::qtshell
