#include "testregistry.h"

#include <QApplication>
#include <QImageReader>
#include <QTest>

#include <map>
#include <memory>

namespace {
std::map<std::string, TestRegistry::Factory> &registry()
{
    static std::map<std::string, TestRegistry::Factory> classes;
    return classes;
}
} // namespace

bool TestRegistry::add(const char *name, Factory factory)
{
    registry()[name] = std::move(factory);
    return true;
}

// Usage: tst_<subsystem> [-class Name]... [QtTest options]
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    QStringList args = app.arguments();
    QStringList only;
    for (int i = args.indexOf(QStringLiteral("-class")); i >= 0 && i + 1 < args.size();
         i = args.indexOf(QStringLiteral("-class"))) {
        only << args.at(i + 1);
        args.remove(i, 2);
    }
    int failures = 0;
    for (const auto &[name, factory] : registry()) {
        if (!only.isEmpty() && !only.contains(QString::fromStdString(name)))
            continue;
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
