// The agent's timer tick on the main window.
#pragma once

class MainWindow;

// Runs on every tick of the agent's main window.
void AgentTimerTick(MainWindow& window);
