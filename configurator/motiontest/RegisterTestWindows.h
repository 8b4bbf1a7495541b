#pragma once
// The two single-register test windows: one raw write (function 6) or one
// read (function 3) to the slave address entered on the window. The frames
// show in the console's traffic log; the windows show the error in words, the
// read window also each value read.

#include "core/link/DriveLink.h"
#include "core/motion/RegisterTest.h"

#include <QWidget>
#include <memory>

namespace Ui {
class RegWriteTestWindow;
class RegReadTestWindow;
}  // namespace Ui

class RegWriteTestWindow : public QWidget {
    Q_OBJECT
public:
    explicit RegWriteTestWindow(dravolt::DriveLink& link, QWidget* parent = nullptr);
    ~RegWriteTestWindow() override;

public slots:
    void Modbus06TestCB();
    void Hidden06Panel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::RegWriteTestWindow> ui;
    dravolt::DriveLink& link_;
};

class RegReadTestWindow : public QWidget {
    Q_OBJECT
public:
    explicit RegReadTestWindow(dravolt::DriveLink& link, QWidget* parent = nullptr);
    ~RegReadTestWindow() override;

public slots:
    void Modbus03TestCB();
    void Hidden03Panel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QString readingText(const dravolt::RegisterReading& reading);

    std::unique_ptr<Ui::RegReadTestWindow> ui;
    dravolt::DriveLink& link_;
};
