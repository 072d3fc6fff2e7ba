#pragma once

class QListView;

// A list whose delegate paints each row as a card: no frame, no selection,
// rows of their own heights that follow the width, hover tracked for the
// cards' buttons, and the page behind it showing through.
void setUpCardList(QListView *list);
