#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Brevona Pultara 1.2"));
    w.setFixedSize(605, 594);
    w.show();
    return app.exec();
}
