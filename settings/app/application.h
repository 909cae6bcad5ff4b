// The settings program's application object: an exception that leaves an event handler
// is caught here, before it could unwind through the toolkit, and shown.
#pragma once

#include <QApplication>

namespace kestrine::settings {

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kestrine::settings
