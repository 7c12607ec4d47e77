// The admins screen's logic lives in this folder.
