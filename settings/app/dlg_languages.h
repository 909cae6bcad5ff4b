// TDlgLanguages: every language file of the language folder with its header lines;
// the chosen file is stored as "Language"; this window keeps its language until its next
// start, the engine takes the new one at the reload this window's close asks for.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "common/language_file.h"

namespace kestrine::settings {

// The translator's address: blue, red and underlined under the pointer, purple once
// visited; a click opens a mail to it. Hidden while there is no address.
class TLinkLabel : public QLabel {
  public:
    explicit TLinkLabel(QWidget* parent = nullptr);
    void SetAddress(const QString& address);  // blue again, not visited
    bool Visited() const { return visited_; }
    QColor Colour() const;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void Style(const QColor& colour, bool underline);
    bool visited_ = false;
};

class TDlgLanguages : public QDialog {
  public:
    explicit TDlgLanguages(QWidget* owner);

    // Selects the first row whose file name matches (letter case ignored); none otherwise.
    void SelectLanguage(const std::string& fileName);
    // Modal; true for OK. False at once when no language file could be unpacked.
    bool Execute();
    // The selected row's file name; empty when no row is selected.
    std::string SelectedLanguage() const;
    bool Fatal() const { return fatal_; }

    QLabel* TxtLanguages;
    QTreeWidget* Languages;
    QLabel* TxtInterpreter;
    QLabel* Interpreter;
    QLabel* TxtFeedBack;
    TLinkLabel* FeedBack;
    QPushButton* OK;
    QPushButton* Cancel;

  private:
    bool Fill();
    void SelectionChanged();
    std::vector<LanguageHeader> rows_;
    bool fatal_ = false;
};

// The view menu's language command: the language in use selected (the stored "Language",
// else the one the user's locale picked), and the choice written back after OK.
void RunLanguagesDialog(QWidget* owner);

}  // namespace kestrine::settings
