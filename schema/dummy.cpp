// Holds the schema resources.
