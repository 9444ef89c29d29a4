// PlainWindow: an empty Qt main window of the program's first size, the yardstick the start-up
// benchmark (StartupBench) starts beside the program to tell what Qt and the X server cost alone.
// With --text-cursor the window holds a text field with the keyboard, whose cursor blinks: the
// yardstick of the program's idle time, whose current hex blinks. It runs until ended by a
// signal.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    if (argc > 1 && std::strcmp(argv[1], "--text-cursor") == 0) {
        auto *field = new QLineEdit(&window);
        window.setCentralWidget(field);
        field->setFocus();
    }
    window.show();
    return QApplication::exec();
}
