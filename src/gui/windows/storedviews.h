#pragma once

// Every open window shows the data as stored now, whoever opened it: after
// a restore, an undo or a redo, which change what all of them show.
void showStoredDataEverywhere();

// From now on, whenever data.json changes (the command line, the file
// manager's start of Quorvel, another window's write), the tag windows, the
// folder windows and the editors show it within a fraction of a second,
// each keeping its place; the search window keeps the search the user is
// making. Follows the program's data.json as it is when called.
void followDataFileChanges();
