#pragma once
// ScriptRun::FastPaths set for a scope and put back as it was when the scope
// ends, a failed check on the way included.
#include "script/ScriptRun.h"

class FastPathsSetting
{
public:
    explicit FastPathsSetting(bool on) : m_saved(ScriptRun::FastPaths) { ScriptRun::FastPaths = on; }
    ~FastPathsSetting() { ScriptRun::FastPaths = m_saved; }
    FastPathsSetting(const FastPathsSetting &) = delete;
    FastPathsSetting &operator=(const FastPathsSetting &) = delete;

private:
    const bool m_saved;
};
