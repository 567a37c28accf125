// The shipped classifiers: what init puts in, and a second seeding that leaves the user's rows alone.
