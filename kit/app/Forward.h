#pragma once
// Forward declarations of the application layer.
class BApplication;
class BClipboard;
class BHandler;
class BLooper;
class BMessage;
class BMessageQueue;
class BMessenger;
class BRoster;
struct app_info;
class BMessageRunner;
