// PlainWindow: an empty Qt main window of the program's first size, the yardstick the start-up
// benchmark (StartupBench) starts beside the program to tell what Qt and the X server cost alone.
// It runs until ended by a signal.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
