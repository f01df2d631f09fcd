#pragma once

#include <QString>
#include <memory>

class ModeContext;

// A small salon database for screenshots and GUI tests: opened (created at the current schema) in
// folder and filled with a few services (one inactive), customers (two without a phone), staff of
// each pay model (one inactive) and settings, among them two booking requests awaiting review.
// Screens that need more demo rows add them here.
// Runs it as the local mode's store until the returned context is destroyed.
std::unique_ptr<ModeContext> makeDemoDatabase(const QString& folder);
