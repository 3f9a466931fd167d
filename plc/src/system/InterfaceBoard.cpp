/*
 * Keeps the I/O system pointer, without owning it, for derived boards to register their chips
 * with.
 */
#include "system/InterfaceBoard.h"

InterfaceBoard::InterfaceBoard(IoSystem* ioSystem) : mIoSystem(ioSystem) {}
