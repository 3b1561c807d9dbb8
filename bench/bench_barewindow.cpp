// A bare Qt window for comparison: an application object and an empty main
// window shown, nothing else. Built like the program (same build type and
// flags, Qt Widgets only) so that bench_startup can set the program's start-up
// time and memory against it.
//
//   bench_barewindow [--text]
//
// --text puts one line of text in the window. A window without text never
// loads the font database (fontconfig reads its whole configuration for
// that); with one line it does, as every real window must.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        window.setCentralWidget(new QLabel("Quenbor", &window));
    window.show();
    return app.exec();
}
