#pragma once

class NProcessToolType;

// The process data of a tool: the tool type of the process library that says
// which materials and phases the tool can do (none until the assembly links it).
class NToolProcessData
{
public:
    NToolProcessData();
    virtual ~NToolProcessData();

    NProcessToolType* GetToolType() const;
    void SetToolType(NProcessToolType* toolType);

private:
    NProcessToolType* mToolType;
};
