// The Bank of Russia's directory loaded into the bank table.
