#pragma once

class QWidget;

// Puts a window away into the tray: hidden when the desktop has a tray to bring it
// back from, minimised otherwise (a hidden window without a tray icon could never
// be shown again, while the single-instance lock blocks a new start).
void hideToTray(QWidget *window);
