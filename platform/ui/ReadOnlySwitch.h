#pragma once
// Switches every bound editor and grid of a window to read-only (a record opened to view) or back.
class QWidget;

class ReadOnlySwitch
{
public:
    static void apply(QWidget *window, bool readOnly);
};
