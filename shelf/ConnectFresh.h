#pragma once

struct ShelfComponents;

// The start of every database operation: close whatever a previous,
// failed operation left open (that commits it), take the location and the
// credentials as they are set now, and connect. The password is kept no
// longer than the connect. Throws DatabaseError.
void connectFresh(ShelfComponents& c);
