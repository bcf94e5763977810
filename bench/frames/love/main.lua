-- love bench/frames/love N SECONDS RESULT_FILE [MODE]
-- Draws the reference scene of bench/frames/Scene.h (N rectangles from a
-- Park-Miller generator, seed 12345, shifted by frame mod 40) with a 1 ms
-- sleep per frame, then writes "fps <value>" to RESULT_FILE and quits.
-- MODE "alpha" draws every rectangle half transparent (alpha 128 of 255),
-- blended over what is under it; the default is opaque. MODE "text" draws N
-- lines of the text scene of Scene.h instead (20 characters each at size 16
-- to 24, love.graphics.print with the default font at that size). MODE
-- "sprites" draws the sprite scene of Scene.h from the images in the folder
-- given as the fifth argument: background.png whole, then N 32x32 quads of
-- sheet.png (cell = generator value mod 64 of the 8 x 8 cells), shifted.

local function makeScene(count)
  local state = 12345
  local function nextValue()
    state = (state * 16807) % 2147483647
    return state
  end
  local scene = {}
  for i = 1, count do
    local x = nextValue() % 720
    local y = nextValue() % 560
    local w = 4 + nextValue() % 32
    local h = 4 + nextValue() % 32
    local r = nextValue() % 256
    local g = nextValue() % 256
    local b = nextValue() % 256
    scene[i] = { x, y, w, h, r / 255, g / 255, b / 255 }
  end
  return scene
end

local function makeSpriteScene(count)
  local state = 12345
  local function nextValue()
    state = (state * 16807) % 2147483647
    return state
  end
  local scene = {}
  for i = 1, count do
    local x = nextValue() % 768
    local y = nextValue() % 568
    local cell = nextValue() % 64
    scene[i] = { x, y, cell }
  end
  return scene
end

-- An image from a file outside the game's folder (love.filesystem only sees that).
local function loadImage(path)
  local file = assert(io.open(path, "rb"))
  local data = file:read("*a")
  file:close()
  return love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(data, path)))
end

local function makeTextScene(count)
  local state = 12345
  local function nextValue()
    state = (state * 16807) % 2147483647
    return state
  end
  local scene = {}
  for i = 1, count do
    local x = nextValue() % 720
    local y = nextValue() % 560
    local size = 16 + nextValue() % 9
    local r = nextValue() % 256
    local g = nextValue() % 256
    local b = nextValue() % 256
    local chars = {}
    for j = 1, 20 do
      chars[j] = string.char(32 + nextValue() % 95)
    end
    scene[i] = { x, y, size, r / 255, g / 255, b / 255, table.concat(chars) }
  end
  return scene
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local count = tonumber(args[1]) or 0
  local seconds = tonumber(args[2]) or 5
  local resultFile = args[3] or "love-result.txt"
  local alpha = args[4] == "alpha" and 128 / 255 or 1
  local textMode = args[4] == "text"
  local spriteMode = args[4] == "sprites"
  local scene = textMode and makeTextScene(count) or spriteMode and makeSpriteScene(count) or makeScene(count)
  local graphics, timer = love.graphics, love.timer
  local sheet, background, quads
  if spriteMode then
    sheet = loadImage(args[5] .. "/sheet.png")
    background = loadImage(args[5] .. "/background.png")
    sheet:setFilter("nearest", "nearest")
    background:setFilter("nearest", "nearest")
    quads = {}
    for cell = 0, 63 do
      quads[cell] = graphics.newQuad(cell % 8 * 32, math.floor(cell / 8) * 32, 32, 32, 256, 256)
    end
  end
  local fonts = {}
  if textMode then
    for size = 16, 24 do fonts[size] = graphics.newFont(size) end
  end

  local frames, start = 0, nil
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    -- The first frames map the window; the count starts after them.
    if frames == 10 then start = timer.getTime() end
    local shift = frames % 40
    graphics.origin()
    graphics.clear(18 / 255, 20 / 255, 26 / 255)
    if spriteMode then
      graphics.setColor(1, 1, 1, 1)
      graphics.draw(background, 0, 0)
      for i = 1, count do
        local sprite = scene[i]
        graphics.draw(sheet, quads[sprite[3]], sprite[1] + shift, sprite[2] + shift)
      end
    elseif textMode then
      for i = 1, count do
        local line = scene[i]
        graphics.setFont(fonts[line[3]])
        graphics.setColor(line[4], line[5], line[6], 1)
        graphics.print(line[7], line[1] + shift, line[2] + shift)
      end
    else
      for i = 1, count do
        local rect = scene[i]
        graphics.setColor(rect[5], rect[6], rect[7], alpha)
        graphics.rectangle("fill", rect[1] + shift, rect[2] + shift, rect[3], rect[4])
      end
    end
    graphics.present()
    timer.sleep(0.001)
    frames = frames + 1
    if start and timer.getTime() - start >= seconds then
      local file = io.open(resultFile, "w")
      file:write(string.format("fps %.1f\n", (frames - 10) / (timer.getTime() - start)))
      file:close()
      return 0
    end
  end
end
