#pragma once

#include "NAngleParam.h"
#include "NDoubleParam.h"
#include "NObserver.h"
#include "NShapePoint.h"

namespace NEdgeProfile
{

// A point of an edge profile: its place in the lens plane both polar (R, A) and
// Cartesian (X, Y), kept in step, and its height Z along the lens axis. Lengths
// in mm, the angle in radians.
class NLensProfilePointBase : public NObserver
{
public:
    NLensProfilePointBase();
    NLensProfilePointBase(const NLensProfilePointBase&) = delete;
    NLensProfilePointBase& operator=(const NLensProfilePointBase&) = delete;
    ~NLensProfilePointBase() override;

    // Names, limits and value 0 of the five values; observes R, A, X and Y once.
    void Initialize();
    // A change of X or Y moves R and A; a change of R or A moves X and Y.
    void UpdateObserver(NObservable* subject, void* data) override;
    // A free trace point at this point.
    NJob::NShapePoint GetShapePoint() const;

    NDoubleParam R; // 0..100
    NAngleParam A;  // -4 pi..4 pi
    NDoubleParam X; // -100..100
    NDoubleParam Y; // -100..100
    NDoubleParam Z; // -50..50

protected:
    // Sets a value that nobody is told of; a sharing partner takes it.
    static void SetQuietly(NDoubleParam& param, double value);
};

} // namespace NEdgeProfile
