// Placeholder unit until the generator lands.
