-- The reference scene in LOVE 11.4, for comparison with the engine.
function love.conf(t)
  t.window.title = "vantorel-love-bench"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.touch = false
  t.modules.video = false
end
