#pragma once
// Forward declarations of the keyboard relay's classes.

class EditorLink;
class KeyParser;
class TApp;
struct KeyStep;
