#pragma once

#include "button.h"

// A push button of its own kind, behaving as TButton.
class TBitBtn : public TButton
{
    Q_OBJECT

public:
    using TButton::TButton;
};
