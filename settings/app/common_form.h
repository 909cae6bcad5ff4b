// TCommonForm: the base of the main window and of every dialog but the language one.
// Escape closes a fixed-size dialog; a single or sizeable window keeps its placement
// under "Positions" (read when first shown, written when destroyed); any other is
// centred on its owner.
#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <QString>
#include <string>

namespace kestrine::settings {

enum class BorderKind { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWindow };

class TCommonForm : public QDialog {
  public:
    // `className` names the stored placement ("TMain", "TDlgSearchWalls", ...) and
    // becomes the objectName.
    TCommonForm(QWidget* owner, const QString& className, BorderKind border);
    ~TCommonForm() override;

    BorderKind Border() const { return border_; }
    // The client area; fixed unless the border is sizeable.
    void SetClientSize(int width, int height);
    // The first show places the window, from the store or centred on its owner; the
    // position is the frame's outer corner, as stored, also under a window manager.
    void setVisible(bool visible) override;

  protected:
    // Escape without Shift, Ctrl or Alt closes a none, single, dialog or tool-window
    // border form that is not the main window.
    virtual void FormKeyDown(QKeyEvent* event);
    void keyPressEvent(QKeyEvent* event) override;
    // The main window passes its own key handling on to the plain widget, so that
    // Enter and Escape mean nothing to it.
    virtual bool IsMainForm() const { return false; }

  private:
    bool HasStoredPlacement() const;
    void LoadPlacement();
    void SavePlacement();
    void CentreOnOwner();

    std::string className_;
    BorderKind border_;
    bool placed_ = false;
};

}  // namespace kestrine::settings
