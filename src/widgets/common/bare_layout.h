#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// Layouts that add nothing of their own: no margins, no spacing.
QVBoxLayout *makeBareColumn(QWidget *owner);
QHBoxLayout *makeBareRow(QWidget *owner);
