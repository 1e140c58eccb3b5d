#pragma once

class DatabaseError;
class QString;

// What the clerk reads of a failure: for the few that happen at a store
// counter (a stopped server, a database shut down, a right missing, a
// database set read-only, a row another station holds, a key that refuses
// the row, a description the WIN1252 connection cannot carry), one
// Portuguese sentence of what happened and what to do,
// then the server's own text; the rest as they are.
QString clerkMessage(const DatabaseError& error);
