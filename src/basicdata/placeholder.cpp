// The basicdata screen's logic lives in this folder.
