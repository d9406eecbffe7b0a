dm_module(file "F" FI)
