#pragma once

// The tone filters run on the shown picture since it was loaded, kept so
// that they can be run again on the next view of the same picture, and so
// that the strips a pan brings in get the tones of the rest.

#include "filters/levels.h"

#include <vector>

class ToneChain
{
public:
    enum class Step { Levels, Increase, Decrease };

    // Runs What on Shown (made true colour first) and remembers it. False, with
    // nothing done or remembered, for a null or 1-bit picture.
    bool Run(Step What, Picture& Shown);

    // Runs every remembered step again on a newly read picture, the level
    // stretch worked out afresh from it.
    void Replay(Picture& Shown);

    // Gives a strip read for the same view the tones of the picture: made
    // true colour and passed through the tables the steps used last.
    void Match(Picture& Strip) const;

    bool Empty() const { return FSteps.empty(); }
    void Clear();

private:
    // Runs What on a true-colour picture and adds its table to FComposite.
    void Apply(Step What, Picture& Shown);

    std::vector<Step> FSteps;
    ToneTable FComposite = Identity();

    static ToneTable Identity();
};
