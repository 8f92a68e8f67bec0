// relvo-setup: the desktop program. It makes the application, the prompts, the list path and the main window.
#include "gui/main_window.h"
#include "gui/qt_prompts.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "storage/device_list.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QString::fromLatin1(relvo::ui::kProductName));
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version are answered without a display.
bool asksForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The same name as relvoctl's, so both use the same device list in the application-data folder.
    QCoreApplication::setApplicationName(QString::fromLatin1(relvo::kProgramTitle));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(relvo::ui::kVersionText));
    if (asksForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        describe(parser);
        parser.process(core); // prints and exits
        return 0;
    }

    QApplication app(argc, argv); // takes Qt's own options (-platform, ...)
    relvo::useWindowStyle();
    // The desktop finds the installed entry and icon by this id (the Wayland app id; the X11 startup notice).
    QGuiApplication::setDesktopFileName(QStringLiteral(RELVO_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(RELVO_APP_ID), relvo::programIcon()));
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs("relvo-setup: takes no arguments (see --help)\n", stderr);
        return 2;
    }

    relvo::QtPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::WindowOptions options;
    options.settingsFile = relvo::defaultWindowSettingsPath();
    relvo::MainWindow window(prompts, relvo::defaultDeviceListPath(), options);
    prompts.setParentWidget(&window);
    window.show();
    window.activateWindow();
    const int status = QApplication::exec();
    relvo::setApplicationPrompts(nullptr);
    return status;
}
