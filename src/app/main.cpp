// relvo-setup: the desktop program. It makes the application, the prompts, the list path and the main window.
#include "gui/main_window.h"
#include "gui/qt_prompts.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "storage/device_list.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The same name as relvoctl's, so both use the same device list in the application-data folder.
    QApplication::setApplicationName(QString::fromLatin1(relvo::kProgramTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(relvo::ui::kVersionText));
    QApplication::setWindowIcon(relvo::programIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(relvo::ui::kProductName));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs("relvo-setup: takes no arguments (see --help)\n", stderr);
        return 2;
    }

    relvo::QtPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::MainWindow window(prompts, relvo::defaultDeviceListPath());
    prompts.setParentWidget(&window);
    window.show();
    window.activateWindow();
    const int status = QApplication::exec();
    relvo::setApplicationPrompts(nullptr);
    return status;
}
