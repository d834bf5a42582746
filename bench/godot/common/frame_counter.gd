# Counts the frames drawn and quits after the number given by
# "-- --frames N"; "--capture FILE" saves the last frame's picture as PNG.
# Both projects use it, so a run of N frames is measured the same way.

extends Node

var frames_left = -1
var capture = ""

func _ready():
	var args = OS.get_cmdline_args()
	for i in range(args.size() - 1):
		if args[i] == "--frames":
			frames_left = int(args[i + 1])
		elif args[i] == "--capture":
			capture = args[i + 1]
	pause_mode = Node.PAUSE_MODE_PROCESS

func _process(_delta):
	if frames_left < 0:
		return
	frames_left -= 1
	if frames_left > 0:
		return
	if capture != "":
		# The frame just drawn: wait for it to be presented, then read it.
		yield(VisualServer, "frame_post_draw")
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		image.save_png(capture)
	get_tree().quit()
