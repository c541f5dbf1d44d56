// Game code reaches SDL, GL, Bullet, Recast/Detour and SQLite only through the engine's platform/*.h.
#error "game code uses the engine's public platform/*.h headers only"
