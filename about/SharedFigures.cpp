// The process-wide figures.

#include "about/SharedFigures.h"

SharedFigures &Figures()
{
    // The initializer runs once, even if several threads make the first call together.
    static SharedFigures *figures = [] {
        auto *made = new SharedFigures();
        StartFigures(made->mypoly, made->nump);
        return made;
    }();
    return *figures;
}
