// Lets a library or test folder build before it has sources of its own.
